#include "Kest/Media/KestFFmpeg.h"
