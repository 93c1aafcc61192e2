// The lab's drawing-process record, compiled against a <sys/pidfd.h> whose
// functions lack C linkage and linked into a program of its own: where the
// record's source calls those functions through that header, this program
// does not link. Run, it ends no process, since its directory holds no record.

#include "lab_output/drawing_process.h"

#include <fcntl.h>
#include <unistd.h>

int main()
{
    const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here < 0)
        return 1;
    lab_output::end_orphaned_drawing(here);
    ::close(here);
    return 0;
}
