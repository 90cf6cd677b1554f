#include "app/postprocessing/orvpostprocessingdockwidget.h"
