#include "toolkit/NumberText.h"
