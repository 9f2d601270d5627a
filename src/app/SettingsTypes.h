#pragma once
// The settings-file classes and the prompter live in the store (the meet's own meeting.ini and the
// questions of the data layer need them); the application layer uses them under its own names.

#include "core/Prompter.h"
#include "core/settings/IniDocument.h"
#include "core/settings/SafeFile.h"
#include "core/settings/TVelIniFile.h"

namespace wavelo::app {
using core::Answer;
using core::decodeDateTime;
using core::encodeDateTime;
using core::fileExists;
using core::IniDocument;
using core::IniFileBase;
using core::Prompter;
using core::readWholeFile;
using core::ScriptedPrompter;
using core::StreamPrompter;
using core::textCountKey;
using core::textLineKey;
using core::TVelIniFile;
using core::TVelMemIniFile;
using core::writeFileAtomically;
} // namespace wavelo::app
