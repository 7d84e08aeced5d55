// State of the whole library beside its root: the roots of the libraries it loaded, the
// root folder, the one settings record and what the session sweep may read.
#pragma once

#include "common/contracts/vybase.h"
#include "common/contracts/vydb.h"
#include "common/contracts/vyencrypt.h"
#include "common/contracts/vyhttp.h"
#include "common/contracts/vyscript.h"
#include "common/sstring.h"
#include "server/server_settings.h"

// Each accessor reaches state that the root touches while it is built, so the state
// outlives the root.

// Absent roots are null.
struct ServerRoots {
  vybase* base = nullptr;
  vyencrypt* encrypt = nullptr;
  vydb* db = nullptr;
  vyscript* script = nullptr;
  vyhttp* http = nullptr;
};
ServerRoots& Roots();

// Empty until the root is initialised; ends with "/" or "\\" afterwards.
const sstring& RootFolder();
void SetRootFolder(const char* folder);

// Null until the first start.
ServerSettings* Settings();
ServerSettings& CreateSettings();
void FreeSettings();

// The session folder of the settings; empty before the first start.
sstring GetSessionPath();

// The settings the session sweep reads, published whole by each start so that the sweep
// never reads a record that a start is rewriting. False before the first start.
void PublishSweepSettings(const sstring& sessionFolder);
bool ReadSweepSettings(sstring* sessionFolder);
