-- Template of the project database. Every new project starts from a copy.
-- Numeric columns are declared INTEGER so that values written as quoted
-- decimal texts are stored, compared and sorted as numbers; zone numbers are
-- six-digit texts and keep their leading zeros as TEXT.
-- The per-controller tables (FormulaInfo_<n>, FormulaInItems_<n>,
-- FormulaOutItems_<n>, GroupInfo_<n>) are created by their managers.

PRAGMA user_version = 1;

CREATE TABLE ControllerInfo (
    ControllerID    INTEGER NOT NULL UNIQUE,
    ControllerName  TEXT    DEFAULT '',
    Description     TEXT    DEFAULT '',
    ControllerType  INTEGER NOT NULL DEFAULT 241,
    MachineType     INTEGER NOT NULL DEFAULT 0
);

-- Loop devices (type 0) and repeaters (type 3). ControllerID and LoopId take
-- NULL: a loop copy inserts rows without them and fills them in afterwards.
CREATE TABLE DeviceInfo (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    ControllerID    INTEGER NULL,
    LoopId          INTEGER NULL,
    DevOneCode      INTEGER NOT NULL DEFAULT 0,
    type            INTEGER NOT NULL DEFAULT 0,
    ZoneNo          TEXT    DEFAULT '000000',
    ZoneLocalNo     INTEGER DEFAULT 0,
    DeviceType      INTEGER DEFAULT 0,
    PASProperty     INTEGER DEFAULT 0,
    PanelNo         INTEGER DEFAULT 0,
    Description     TEXT    DEFAULT '',
    IsOnline        INTEGER DEFAULT 0,
    Spec            INTEGER DEFAULT 0,
    config3         INTEGER DEFAULT 0
);
CREATE INDEX DeviceInfo_Place ON DeviceInfo (ControllerID, type, LoopId, DevOneCode);

-- Card slots (panelType is a card kind) and key panels (panelType 3).
CREATE TABLE PanelInfo (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    controllerId    INTEGER NOT NULL,
    panelNo         INTEGER NOT NULL,
    panelType       INTEGER NOT NULL DEFAULT 99,
    panelName       TEXT
);
CREATE INDEX PanelInfo_Place ON PanelInfo (controllerId, panelNo);

-- Keys (Type 2) and LEDs (Type 1) of the manual key panels.
CREATE TABLE KeyInfo (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    ControllerID    INTEGER NOT NULL,
    PanelNo         INTEGER NOT NULL,
    KeyNo           INTEGER NOT NULL,
    Type            INTEGER NOT NULL DEFAULT 2,
    DeviceType      INTEGER DEFAULT 0,
    ZoneNo          TEXT    DEFAULT '',
    EndZoneNo       TEXT    DEFAULT '',
    DeviceNumber    INTEGER DEFAULT 0,
    EndDeviceNumber INTEGER DEFAULT 0,
    KeyType         INTEGER DEFAULT 0,
    KeyEventType    INTEGER DEFAULT 0,
    LightColor      INTEGER DEFAULT 0
);
CREATE INDEX KeyInfo_Place ON KeyInfo (ControllerID, PanelNo, KeyNo, Type);

-- The zones of the project; id is the zone's position 1..MaxZone.
CREATE TABLE ZoneInfo (
    id              INTEGER PRIMARY KEY,
    ControllerId    INTEGER DEFAULT 0,
    ZoneNo          TEXT    DEFAULT '000000',
    Description     TEXT    DEFAULT '',
    PAS             INTEGER DEFAULT 0,
    SounderMode     INTEGER DEFAULT 0,
    ResounderMode   INTEGER DEFAULT 0,
    DelayMode       INTEGER DEFAULT 0,
    WalkTest        INTEGER DEFAULT 0,
    ForwordColor    TEXT    DEFAULT ''
);

-- Extended formulas of the serial panel families, one text per formula.
CREATE TABLE FormulaEx (
    Id              INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    ControllerId    INT (2),
    FormulaId       INTEGER,
    Content         VARCHAR (255)
);
