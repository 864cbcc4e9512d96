-- Template of the log database: empty. Each controller's table
-- LogInfo_<n> is created by the log manager on first use.
PRAGMA user_version = 1;
