// The DOS drive and file layer in one include: drives and paths, 8.3 names,
// find-first/next, files.
#pragma once
#include "platform/dos_drives.hpp"
#include "platform/dos_error.hpp"
#include "platform/dos_file.hpp"
#include "platform/dos_find.hpp"
#include "platform/dos_names.hpp"
