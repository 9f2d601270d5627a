#pragma once
// The settings-file classes and the prompter live in the store (the meet's own meeting.ini and the
// questions of the data layer need them); the application layer uses them under its own names.

#include "store/settings/IniDocument.h"
#include "store/settings/Prompter.h"
#include "store/settings/SafeFile.h"
#include "store/settings/TVelIniFile.h"

namespace wavelo::app {
using store::Answer;
using store::decodeDateTime;
using store::encodeDateTime;
using store::fileExists;
using store::IniDocument;
using store::Prompter;
using store::readWholeFile;
using store::ScriptedPrompter;
using store::StreamPrompter;
using store::textCountKey;
using store::textLineKey;
using store::TVelIniBase;
using store::TVelIniFile;
using store::TVelMemIniFile;
using store::writeFileAtomically;
} // namespace wavelo::app
