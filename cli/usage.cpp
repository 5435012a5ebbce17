// The text of gravelkin --help.
#include "command_line.h"

const char* usage_text() {
    return R"(Usage: gravelkin [OPTION]... PATH...
Find text in files and replace, insert before or after, or delete it.
A PATH is a file, or a folder whose files are all taken (hidden ones included,
folder links not followed).

What to find:
  -f, --find TEXT           first term
      --and TEXT            next term, joined by And      (at most three terms in all)
      --or TEXT             next term, joined by Or
  -k, --kinds               the terms name kinds of text: number, www, ip
  -E, --escapes             TEXT arguments understand \n \r \t \0 \xHH and \\

Where to look:
      --entire              search the whole file (the default)
      --block START:FINISH  a byte block; FINISH empty or 0 means the end of the file
      --lines BEGIN:END     a window in each line; END empty or 0 means the end of the line
      --skip-more N         with --lines: leave the first N bytes of the file out
      --skip-less N         with --lines: search only the first N bytes of the file

What to do (one operation, exactly, unless --dry-run):
  -r, --replace TEXT
      --insert-before TEXT
      --insert-after TEXT
      --delete              remove the found bytes
      --fill                overwrite the found bytes with zero bytes

How to read the files:
      --file-format text|binary|auto      default auto
      --line-format mac|unix|windows|auto default auto

Where to write:
  -o, --out DIR             write the mirror tree below DIR
  -i, --in-place            write over the input files
                            (neither: the mirror tree below the documents folder, in Gravelkin)
      --force               with -i: also replace read-only files and files whose owner
                            or extended attributes cannot be kept
      --break-links         with -i: replace a file with other hard links under this name
                            only (the other names keep the old content)

Output:
  -n, --dry-run             search only; print every found range; write nothing
      --json                one JSON object per file instead of text lines
  -q, --quiet               no progress display
  -h, --help                show this text
      --version             show the version

Each file gets one line: its status (OK, FAIL or Done), a tab and its path; FAIL adds
a tab and the reason, Done a tab and the path written. With --dry-run every found range
follows on a line of its own: a tab, the term letter (A, B or C), a tab, the begin, a
tab and the end (byte offsets; the end is exclusive). In --json output, bytes of a path
that are not UTF-8 appear as \u00XX escapes.

Exit status: 0 when at least one file matched and every output was written; 1 when no
file matched; 2 for a usage error or when any output failed.
)";
}
