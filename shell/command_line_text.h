// What Camlark's --help and --version tell.
#pragma once

#include "platform/window/command_line.h"

platform::window::CommandLineText CamlarkCommandLineText();
