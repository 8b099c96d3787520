#include "Kest/KestFFmpeg.h"
