// The texts of gravelkin -h and --help (--help is also the source of the manual page, so
// its headings are the ones help2man turns into sections: Options, Environment, Files,
// Examples). Every line fits 80 columns.
#include "command_line.h"

// Returns the -h text as a pointer to a string literal, which has static storage duration. Every
// call yields the same text, nothing is allocated, and the caller must neither free nor modify it.
// The text covers only the common options and the three common forms of a call. It ends by
// pointing to the manual page and --help for the rest, so an option added to the long text need
// not appear here.
const char* short_usage_text() {
    // This is a raw string literal with the delimiter help, so quotes, parentheses and backslashes
    // are taken as written. The text starts with the U of Usage right after the opening
    // parenthesis and ends with the newline before the closing delimiter. Nothing here wraps or
    // aligns the text, so a line added here must stay within the width and start its description
    // after 28 characters, as the others do.
    return R"help(Usage: gravelkin [OPTION]... -f TEXT [OPERATION] PATH...
  or:  gravelkin [OPTION]... -f TEXT OPERATION [-] < INPUT > OUTPUT
  or:  gravelkin --undo [JOB] | --list-undo
Find text in files and replace it, insert text before or after it, or delete it.
Without an operation, print the lines that hold it. With one but without -i or
-o, print the changes as a diff and write nothing.

Common options:
  -f, --find TEXT           the text to find (--and / --or add more terms)
  -e, --regex PATTERN       find a regular expression (PCRE2)
  -S, --smart-case          ignore case unless a term has an upper-case letter
  -w, --word                found text is a whole word
  -r, --replace TEXT        replace what is found by TEXT
      --delete              remove what is found
  -i, --in-place            write over the input files (--undo takes it back)
  -o, --out DIR             write the changed files below DIR
      --review              ask about each change (y/n), then write in place
      --hidden              also walk hidden files and folders
  -n, --dry-run             print every found place as byte offsets
      --diff                print the changes as a unified diff; write nothing
  -l, --files-with-matches  print only the paths of the files that matched
      --json                one JSON object per file
  -C, --context N           show N lines around each matching line
  -c, --count               print the number of matching lines per file
  -g, --glob GLOB           take only matching files, or leave them out (!GLOB)
  -t, --type NAME           take only files of a type (--type-list lists them)
  -q, --quiet               no progress display and no summary line
  -h                        show this short text and exit
      --help                show every option, the exit status and examples
  -V, --version             show the version and exit

Examples:
  gravelkin -f uint32_t src/                    show the lines that hold it
  gravelkin -f uint32_t -r u32 src/             review a change as a diff
  gravelkin -i -f uint32_t -r u32 src/          then make it in place
  gravelkin --undo                              take the last in-place job back
  printf 'a1b' | gravelkin -f 1 -r X            a filter: prints aXb

'man gravelkin' or 'gravelkin --help' tell the rest.
)help";
}

// Returns the --help text, which, like short_usage_text, is a pointer to a string literal with
// static storage that is the same on every call and is never to be freed. It describes every
// option, grouped under headings that end in a colon at the start of a line, with entries indented
// by two spaces. The Options heading is followed directly by the Search heading, so the option
// groups sit under it.
const char* usage_text() {
    return R"help(Usage: gravelkin [OPTION]... -f TEXT [OPERATION] PATH...
  or:  gravelkin [OPTION]... -f TEXT [OPERATION] [-] < INPUT > OUTPUT
  or:  gravelkin --review [OPTION]... -f TEXT OPERATION PATH...
  or:  gravelkin --files [OPTION]... [PATH]...
  or:  gravelkin --recipe FILE [OPTION]... [PATH]...
  or:  gravelkin --undo [JOB] | --list-undo
Find text in files and replace it, insert text before or after it, or delete it.
Without an operation, print the lines that hold it. With an operation but no
place to write (-i, -o or --documents), print the changes as --diff does and
write nothing.
With "-" as the only PATH, or no PATH while standard input is not a terminal,
standard input is searched and the result written to standard output, as a
filter.

Options:
Search:
  -f, --find TEXT           first term
      --and TEXT            next term, joined by And (at most three terms)
      --or TEXT             next term, joined by Or
  -k, --kinds               the terms name kinds of text: number, www, ip
  -E, --escapes             TEXT arguments understand \n \r \t \0 \xHH and \\
  -e, --regex PATTERN       first term, a regular expression (PCRE2) like
                            every term after it; -r and --insert-* texts may
                            use $1..$9, ${name} and $$, \U and \L (upper or
                            lower case until \E), \u and \l (the next
                            character) and \\ for a backslash; ^ and $ match
                            at every line, . never takes a line end ((?-m)
                            makes ^ and $ the ends of the searched window)
      --ignore-case         terms match letters A-Z in either case
  -S, --smart-case          ignore case when no term has an upper-case letter
  -s, --case-sensitive      match case (the last of these three counts)
  -w, --word                a found place is not preceded or followed by
                            A-Z, a-z, 0-9 or _
      --preserve-case       find a literal term in every case and style
                            (oldName, OldName, old_name, OLD_NAME, old-name,
                            old name; foo, Foo, FOO) and write the new text
                            in the style found; mixed shapes are left

Scope (where in each file):
      --entire              search the whole file (the default)
      --block START:FINISH  a byte block; FINISH empty or 0: the end of the file
      --lines BEGIN:END     a window in each line; END empty or 0: the end of
                            the line
      --skip-more N         with --lines: leave the first N bytes of the file
                            out
      --skip-less N         with --lines: search only the first N bytes of
                            the file

Searching (no operation: the matching lines are printed):
  -C, --context N           show N lines before and after each matching line
  -A, --after-context N     show N lines after each matching line
  -B, --before-context N    show N lines before each matching line
  -c, --count               print the number of matching lines of each file
      --column              print the column of the first place on each line
      --max-count N         show at most N matching lines of each file
      --max-columns N       cut lines longer than N bytes around their first
                            place (0: never; the default is 200 on a
                            terminal, 0 elsewhere)
      --stats               print the places, files, bytes and time at the end

Operation (at most one):
  -r, --replace TEXT        replace the found text by TEXT
      --insert-before TEXT  insert TEXT before the found text
      --insert-after TEXT   insert TEXT after the found text
      --delete              remove the found bytes
      --fill                overwrite the found bytes with zero bytes
      --rename              with -r: also rename the files and folders below
                            each PATH whose names hold the terms, after the
                            contents, deepest first (with -i; --diff shows
                            them); nothing is written when two names would
                            become one, a new name exists or is not valid

Formats:
      --file-format WORD    how files are read: text, binary or auto (the
                            default)
      --line-format WORD    line ends for --lines: mac, unix, windows or auto
                            (the default)
      --encoding NAME       the files' text encoding: auto (the default: a
                            byte-order mark, else UTF-8, else a detected one),
                            bytes, or a name iconv knows (latin1, cp1252,
                            shift_jis, utf-16le, ...)

Output (where results are written; none of these: a diff, nothing written):
  -o, --out DIR             write the changed files below DIR (created when
                            missing), at their paths from the current folder
                            (absolute paths for files outside it)
  -i, --in-place            write over the input files
      --documents           write the mirror tree below the documents folder,
                            in Gravelkin
      --force               with -i: also replace read-only files and files
                            whose owner or extended attributes cannot be kept
      --break-links         with -i: replace a file with other hard links
                            under this name only (the other names keep the
                            old content)
      --no-backup           with -i: keep no copy of the old files (no --undo
                            then)
  -n, --dry-run             search only; print every found place; write
                            nothing
      --diff                print a unified diff of every file against its
                            output (paths relative to the current folder, or
                            when an input lies outside it to the inputs'
                            common folder, for patch -p1 or git apply there);
                            write nothing

Review (ask about each change before anything is written):
      --review              show each change in turn while the search goes on:
                            its file and line, the lines around it, the old
                            and the new text marked; once the review ends,
                            write the accepted changes (in place unless -o or
                            --documents says where). Nothing is written before
                            the end, nor after Ctrl-C. Full screen on a
                            terminal, plain prompts when TERM is dumb. Keys:
                              y  accept this change
                              n  skip it
                              a  accept it and the rest of its file
                              d  skip it and the rest of its file
                              g  accept every identical change (the same old
                                 and new text) in all files
                              u  go back to the last decision and change it
                              e  open $VISUAL or $EDITOR at its line, then
                                 search the file again
                              q  stop; asks whether to write what was accepted
                              ?  show the keys
      --group               with --review: show identical changes once, with
                            their count; an answer decides them all
      --yes                 with --review: accept every change without asking
                            (without it, --review needs standard input to be
                            a terminal)

Recipes (many rules in one pass):
      --recipe FILE         run the rules of a recipe file (TOML; the window's
                            Save Recipe writes one) together over each file:
                            places are taken from the start of the file on,
                            at one byte the earlier rule's, and no rule sees
                            what another wrote; its files part comes before
                            -g and -t, PATHs replace its paths, and its
                            output part counts unless -i, -o, --documents,
                            --diff, -n, -l or --json say otherwise; --stats
                            prints the places of each rule

Undo (of -i, and of Overwrite in the window):
      --undo [JOB]          put back the old bytes of every file the last
                            in-place job (or JOB) replaced and that still
                            holds what the job wrote; a file changed since is
                            left as it is ("changed since finish"); --force
                            and --break-links apply as for -i
      --list-undo           list the jobs that can be undone: id, date, file
                            count, command; the newest last

Reporting:
  -v, --verbose             also report the files that did not match, and
                            with -i or -o every file written
  -l, --files-with-matches  print only the paths of the files that matched
                            (a search: no operation with it unless -n)
  -0, --null                with -l: end each path with a zero byte instead
                            of a line end (for xargs -0)
      --json                one JSON object per file, then a summary object
      --color WHEN          colour statuses and paths: auto (the default: on
                            a terminal, unless NO_COLOR is set), always or
                            never
  -q, --quiet               no progress display and no summary line; with -i
                            or -o no status lines unless -v (failures go to
                            standard error)
  -h                        show a short usage text and exit
      --help                show this text and exit
  -V, --version             show the version and exit

Which files a folder gives:
  -g, --glob GLOB           take only matching files (*.c), or leave them out
                            (!build/**); repeatable, the last matching glob
                            wins; a GLOB without / matches names at any
                            depth, one with / the path in the folder (* and ?
                            within a level, ** across levels, [a-z] [!x]
                            sets, {c,h} alternatives, \ takes the next byte
                            as it is)
      --iglob GLOB          as --glob, with letters matching either case
      --no-ignore           also take ignored files and version-control
                            folders
      --binary              also take binary files
      --hidden              also take entries whose names begin with a dot
      --no-hidden           leave them out (the default)
  -L, --follow              also take links to files outside the walked
                            folder
  -t, --type NAME           take only files of type NAME (c, cpp, py, ...)
  -T, --type-not NAME       leave out files of type NAME
      --type-list           list the types and their globs, and exit
      --type-add NAME:GLOB  add GLOB to type NAME (made when new)
      --max-depth N         walk at most N folder levels below a PATH
      --files               print the files a search would take, and exit
  -j, --threads N           search with N threads (0: one per core)

Walking folders:
  A PATH that is a file is always taken. A PATH that is a folder stands for the
  files below it: walked depth first in name order, links to folders not
  followed, only regular files and links to regular files taken, a file
  reached twice taken once. Left out unless the options above say otherwise:
  hidden entries (names beginning with a dot), version-control folders (.git
  .hg .svn _darcs .bzr CVS), files the tree's .gitignore, .ignore and
  .git/info/exclude files list, binary files, links to files outside the
  folder, and the output tree when it lies inside. Inside a git repository
  the .gitignore files from its root down to the PATH, its .git/info/exclude
  and the global excludes file (core.excludesFile in ~/.gitconfig or
  $XDG_CONFIG_HOME/git/config, else $XDG_CONFIG_HOME/git/ignore) count too.

Search output:
  Piped, each matching line is printed as PATH:LINE:TEXT and a context line as
  PATH-LINE-TEXT, with -- between groups of lines; on a terminal a heading
  names each file, lines follow as LINE:TEXT and the found places are
  highlighted. With one file, or standard input, no path is printed. A binary
  file shows "binary file matches (N places)". -n, -l, -v and --json print the
  report below instead.

Report:
  One line per file that matched, or failed for a reason other than "no match"
  (-v adds those, and with -i or -o the files written; an empty file is simply
  no match): its status (OK, FAIL or Done), a tab and its
  path; FAIL adds a tab and the reason, Done a tab and the path written. With
  --dry-run every found place follows on a line of its own: a tab, the term
  letter (A, B or C), a tab, the begin, a tab and the end (byte offsets; the
  end is exclusive); in --json each place also gives its line. Control
  characters in paths are shown escaped (\n, \t, \xHH; a backslash as \\).
  In --json output a path is {"text":...} when it is UTF-8, else {"bytes":...}
  with its bytes in base64. A summary line goes to standard error at the end
  (not for a filter that writes its result, nor for a search or -l); an
  operation without a place to write ends with "N files would change (M
  places)". Files that
  begin with a UTF-16 byte-order mark are searched as UTF-16 text
  and the new texts are written in the same form.

Backups:
  -i keeps the old bytes of every file it replaces, made durable before the
  file is replaced, in $XDG_STATE_HOME/gravelkin/undo/JOB (else in
  ~/.local/state/gravelkin/undo/JOB). Starting an in-place job keeps the
  newest 10 journals, fewer when together they would take more than 1 GiB.
  Journals in a folder that is a link, another user's, or writable by others
  are refused.

Exit status:
  0 when at least one file matched and every output was written, and for a
  filter (its input passes through unchanged when nothing matched); 1 when no
  file matched; 2 for a usage error, a PATH that is missing or unreadable, a
  folder that could not be read, a file that failed for a reason other than
  "no match" or "empty", or an output that failed (the rest is still done).
  --undo: 0 when every file was restored, 2 when one was not, there was
  nothing to undo, or the journal was refused. --list-undo: 2 when a journal
  was refused. 130 (143) after Ctrl-C (SIGTERM) stopped the job.

Environment:
  NO_COLOR                  when set, --color auto colours nothing
  XDG_CONFIG_HOME           the window's settings folder is
                            $XDG_CONFIG_HOME/gravelkin (else
                            ~/.config/gravelkin)
  XDG_STATE_HOME            the undo journals lie below
                            $XDG_STATE_HOME/gravelkin/undo (else
                            ~/.local/state/gravelkin/undo)
  VISUAL, EDITOR            the editor the e key of --review opens (else vi)
  XDG_DOCUMENTS_DIR         the documents folder, as set in user-dirs.dirs
                            (else ~/Documents): --documents writes to
                            Gravelkin below it

Files:
  ~/.local/state/gravelkin/undo/JOB/manifest
                            an in-place job's journal: what it replaced, and
                            the old bytes beside it (old-N)
  ~/.config/gravelkin/default.gks
                            the window's default settings
  ~/.config/Gravelkin/replacer.conf
                            the window's remembered choices, such as the
                            folder filters

Examples:
  Show every line below src/ that holds "needle", with two lines around:
    $ gravelkin -C 2 -f needle src/
  Count the lines that hold TODO in the C files below src/:
    $ gravelkin -c -t c -f TODO src/
  Review a change as a coloured diff, make it in place, then take it back:
    $ gravelkin -f uint32_t -r u32 src/
    $ gravelkin -i -f uint32_t -r u32 src/
    $ gravelkin --undo
  Say yes or no to each change, then write the accepted ones in place:
    $ gravelkin --review -f uint32_t -r u32 src/
  List IP and web addresses in logs/:
    $ gravelkin -n -k -f ip --or www logs/
  Windows line ends to Unix, into out/:
    $ gravelkin -o out -E -f '\r\n' -r '\n' notes/
  Use it as a filter (prints aXb):
    $ printf 'a1b' | gravelkin -f 1 -r X
  Give the matching files to another program:
    $ gravelkin -l -0 -f TODO src/ | xargs -0 ls -l
  Review the rules of a recipe as one diff, then make them in place:
    $ gravelkin --recipe rename.toml src/
    $ gravelkin -i --recipe rename.toml src/

Coming from rg, sd, sed or fastmod:
  rg PAT DIR                  gravelkin -e PAT DIR
  rg -l PAT DIR               gravelkin -l -e PAT DIR
  rg --files DIR              gravelkin --files DIR
  sd -p OLD NEW FILE          gravelkin -f OLD -r NEW FILE
  sd OLD NEW FILE             gravelkin -i -f OLD -r NEW FILE
  sed -i 's/RE/NEW/g' FILE    gravelkin -i -e RE -r NEW FILE
  sed 's/RE/NEW/g' < A > B    gravelkin -e RE -r NEW < A > B
  fastmod RE NEW DIR          gravelkin --review -e RE -r NEW DIR
  Patterns are PCRE2 (\1 is $1 in NEW); hidden and git-ignored files are
  skipped as rg skips them (--hidden, --no-ignore take them).
)help";
}
