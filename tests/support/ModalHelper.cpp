#include "ModalHelper.h"
