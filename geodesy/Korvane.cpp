#include "geodesy/Korvane.h"
