// The text of gravelkin --help (also the source of its manual page).
#include "command_line.h"

const char* usage_text() {
    return R"(Usage: gravelkin [OPTION]... -f TEXT OPERATION PATH...
  or:  gravelkin [OPTION]... -f TEXT OPERATION [-] < INPUT > OUTPUT
  or:  gravelkin --undo [JOB] | --list-undo
Find text in files and replace it, insert text before or after it, or delete it.
With "-" as the only PATH, or no PATH while standard input is not a terminal,
standard input is searched and the result written to standard output, as a filter.

Search:
  -f, --find TEXT           first term
      --and TEXT            next term, joined by And      (at most three terms in all)
      --or TEXT             next term, joined by Or
  -k, --kinds               the terms name kinds of text: number, www, ip
  -E, --escapes             TEXT arguments understand \n \r \t \0 \xHH and \\
  -e, --regex PATTERN       first term, a regular expression (PCRE2) like every term after it;
                            -r and --insert-* texts may use $1..$9, ${name} and $$
      --ignore-case         terms match letters A-Z in either case
  -w, --word                a found place is not preceded or followed by A-Z, a-z, 0-9 or _

Scope (where in each file):
      --entire              search the whole file (the default)
      --block START:FINISH  a byte block; FINISH empty or 0 means the end of the file
      --lines BEGIN:END     a window in each line; END empty or 0 means the end of the line
      --skip-more N         with --lines: leave the first N bytes of the file out
      --skip-less N         with --lines: search only the first N bytes of the file

Operation (exactly one, unless --dry-run):
  -r, --replace TEXT        replace the found text by TEXT
      --insert-before TEXT  insert TEXT before the found text
      --insert-after TEXT   insert TEXT after the found text
      --delete              remove the found bytes
      --fill                overwrite the found bytes with zero bytes

Formats:
      --file-format text|binary|auto      how files are read; default auto
      --line-format mac|unix|windows|auto line ends for --lines; default auto

Output (where results are written):
  -o, --out DIR             write the mirror tree below DIR (created when missing)
  -i, --in-place            write over the input files
                            (neither: the mirror tree below the documents folder, in
                            Gravelkin)
      --force               with -i: also replace read-only files and files whose owner
                            or extended attributes cannot be kept
      --break-links         with -i: replace a file with other hard links under this name
                            only (the other names keep the old content)
      --no-backup           with -i: keep no copy of the old files (no --undo then)
  -n, --dry-run             search only; print every found place; write nothing
      --diff                print a unified diff of every file against its output
                            (paths relative to the inputs' common folder, for patch -p1
                            or git apply there); write nothing

Undo (of -i, and of Overwrite in the window):
      --undo [JOB]          put back the old bytes of every file the last in-place job
                            (or JOB) replaced and that still holds what the job wrote;
                            a file changed since is left as it is ("changed since
                            finish"); --force and --break-links apply as for -i
      --list-undo           list the jobs that can be undone: id, date, file count,
                            command; the newest last

Reporting:
  -v, --verbose             also report the files that did not match
  -l, --files-with-matches  print only the paths of the files that matched
  -0, --null                with -l: end each path with a zero byte instead of a line
                            end (for xargs -0)
      --json                one JSON object per file, then a summary object
      --color WHEN          colour statuses and paths: auto (the default: on a
                            terminal, unless NO_COLOR is set), always or never
  -q, --quiet               no progress display and no summary line
  -h, --help                show this text and exit
  -V, --version             show the version and exit

Which files a folder gives:
  -g, --glob GLOB           take only matching files (*.c), or leave them out (!build/**);
                            repeatable, the last matching glob wins; a GLOB without /
                            matches names at any depth, one with / the path in the folder
      --no-ignore           also take ignored files and version-control folders
      --binary              also take binary files
      --no-hidden           leave out entries whose names begin with a dot
  -L, --follow              also take links to files outside the walked folder

Walking folders:
  A PATH that is a file is always taken. A PATH that is a folder stands for the
  files below it: walked depth first in name order, hidden files included, links
  to folders not followed, only regular files and links to regular files taken,
  a file reached twice taken once. Left out unless the options above say
  otherwise: version-control folders (.git .hg .svn _darcs .bzr CVS), files the
  tree's .gitignore, .ignore and .git/info/exclude files list, binary files,
  links to files outside the folder, and the output tree when it lies inside.

Report:
  One line per file that matched, was written, or failed for a reason other than
  "no match" (-v adds those): its status (OK, FAIL or Done), a tab and its path;
  FAIL adds a tab and the reason, Done a tab and the path written. With --dry-run
  every found place follows on a line of its own: a tab, the term letter (A, B or
  C), a tab, the begin, a tab and the end (byte offsets; the end is exclusive).
  Control characters in paths are shown escaped (\n, \t, \xHH; a backslash as \\).
  In --json output a path is {"text":...} when it is UTF-8, else {"bytes":...}
  with its bytes in base64. A summary line goes to standard error at the end
  (not for a filter that writes its result).

Backups:
  -i keeps the old bytes of every file it replaces, made durable before the file
  is replaced, in $XDG_STATE_HOME/gravelkin/undo/JOB (else in
  ~/.local/state/gravelkin/undo/JOB). Starting an in-place job keeps the newest 10
  journals, fewer when together they would take more than 1 GiB.

Examples:
  gravelkin -i -f uint32_t -r u32 src/          replace in place below src/
  gravelkin -n -k -f ip --or www logs/          list IP and web addresses
  gravelkin -o out -E -f '\r\n' -r '\n' notes/  Windows line ends to Unix, into out/
  printf 'a1b' | gravelkin -f 1 -r X            a filter: prints aXb
  gravelkin -l -0 -n -f TODO src/ | xargs -0 ls -l

Files that begin with a UTF-16 byte-order mark are searched as UTF-16 text and the
new texts are written in the same form.

Exit status:
  0 when at least one file matched and every output was written; 1 when no file
  matched; 2 for a usage error, a PATH that is missing or unreadable, a folder
  that could not be read, a file that failed for a reason other than "no match"
  or "empty", or an output that failed (the rest is still done).
  --undo: 0 when every file was restored, 2 when one was not, or there was
  nothing to undo.
)";
}
