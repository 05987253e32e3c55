// A save-all run over a folder of mixed attachments, through the run engine
// and through the main window, against the floor of copying the folder.
#include "BenchTable.h"

int main(int argc, char** argv) {
    return BenchMain(argc, argv, BenchMethod::SaveAll);
}
