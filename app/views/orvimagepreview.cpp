#include "app/views/orvimagepreview.h"
