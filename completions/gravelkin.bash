# bash completion for gravelkin
_gravelkin() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        --file-format)
            COMPREPLY=($(compgen -W 'text binary auto' -- "$cur")); return ;;
        --line-format)
            COMPREPLY=($(compgen -W 'mac unix windows auto' -- "$cur")); return ;;
        --color)
            COMPREPLY=($(compgen -W 'auto always never' -- "$cur")); return ;;
        -o|--out)
            COMPREPLY=($(compgen -d -- "$cur")); return ;;
        --undo)
            local journals=${XDG_STATE_HOME:-$HOME/.local/state}/gravelkin/undo
            COMPREPLY=($(compgen -W "$(ls "$journals" 2>/dev/null)" -- "$cur")); return ;;
        -f|--find|--and|--or|-e|--regex|-r|--replace|--insert-before|--insert-after|--block|--lines|--skip-more|--skip-less|-g|--glob|--iglob)
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-f --find --and --or -k --kinds -E --escapes -e --regex
            --ignore-case -w --word --entire --block --lines --skip-more --skip-less -r --replace
            --insert-before --insert-after --delete --fill --file-format --line-format -o --out
            -i --in-place --force --break-links --no-backup -n --dry-run --diff --undo --list-undo
            -v --verbose -l --files-with-matches -0 --null --json --color -q --quiet -h --help
            -V --version -g --glob --iglob --no-ignore --binary --no-hidden -L --follow' -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _gravelkin gravelkin
