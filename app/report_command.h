#pragma once
// quillary-data report NAME [--filter EXPR] --pdf FILE: one of the note reports, over every
// record of its order that passes the filter, written to a PDF file with the same pages the
// program previews.

namespace qly {

// argv as main() got it, argv[1] being "report". The process's exit code.
int reportCommand(int argc, char** argv);

} // namespace qly
