#include "record/jxsavethu.h"

// Until the writer exists every hand-off is refused as if recording were off, so the records
// stay in the buffer.
int StartSaveLog()
{
    return -2;
}
