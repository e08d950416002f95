// libzeph.so is linked from the objects of zeph_core; this translation unit
// only gives the shared library a source of its own.
#include "zeph/include/zeph.h"
