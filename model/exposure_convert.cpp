#include "model/exposure.h"
