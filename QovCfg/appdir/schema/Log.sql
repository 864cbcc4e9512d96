-- Template of the log database: empty. Each controller's table
-- LogInfo_<n> is created by the log manager on first use.
-- Version 2: every log move is in the project's own transaction, and a
-- deleted controller's log is kept apart (LogInfo_<n>_kept<k>).
PRAGMA user_version = 2;
