// The file types of coordinate lists, offered by every open and save dialog.
#pragma once

#include "FileType.h"

namespace FileTypes1 {
// "text/plain": plain text lists with their customary endings.
const FileType &Text();
}
