#include "app/postprocessing/orvpresetsdockwidget.h"
