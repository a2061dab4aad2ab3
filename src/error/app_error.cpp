#include "error/app_error.h"
