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
        -f|--find|--and|--or|-r|--replace|--insert-before|--insert-after|--block|--lines|--skip-more|--skip-less)
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-f --find --and --or -k --kinds -E --escapes --entire --block
            --lines --skip-more --skip-less -r --replace --insert-before --insert-after --delete
            --fill --file-format --line-format -o --out -i --in-place -n --dry-run --diff -v --verbose
            -l --files-with-matches -0 --null --json --color -q --quiet -h --help -V --version
            --no-backup --undo --list-undo' -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _gravelkin gravelkin
