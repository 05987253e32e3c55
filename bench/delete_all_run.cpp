// A delete-all run over a folder of mixed attachments, through the run engine,
// the main window and the command line, against the floor of copying the
// folder.
#include "BenchTable.h"

int main(int argc, char** argv) {
    return BenchMain(argc, argv, BenchMethod::DeleteAll);
}
