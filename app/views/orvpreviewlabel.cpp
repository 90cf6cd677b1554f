#include "app/views/orvpreviewlabel.h"
