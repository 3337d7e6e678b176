#pragma once
#include "terms/TermSettings.h"

class Settings;

// The terms kept in section "TERMENE" of the shared settings file, so every
// workstation on a data folder counts the same. A value missing, not a whole
// number or out of its bounds reads as its default.
terms::TermSettings readTermSettings(const Settings& settings);
// Writes every value; the caller has checked them (terms::refusal).
void writeTermSettings(const Settings& settings, const terms::TermSettings& values);
