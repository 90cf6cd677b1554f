#include "app/postprocessing/orvpresetgroupbox.h"
