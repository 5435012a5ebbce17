# bash completion for gravelkin

# The values of an option that takes one: sets COMPREPLY and succeeds when $1 is such an
# option, fails otherwise.
_gravelkin_values() {
    local option=$1 cur=$2
    case $option in
        --file-format)
            COMPREPLY=($(compgen -W 'text binary auto' -- "$cur")) ;;
        --line-format)
            COMPREPLY=($(compgen -W 'mac unix windows auto' -- "$cur")) ;;
        --encoding)
            COMPREPLY=($(compgen -W 'auto bytes utf-8 utf-16le utf-16be utf-32le utf-32be latin1 cp1252 shift_jis euc-jp gbk big5 koi8-r' -- "$cur")) ;;
        --color)
            COMPREPLY=($(compgen -W 'auto always never' -- "$cur")) ;;
        --recipe)
            COMPREPLY=($(compgen -f -- "$cur")) ;;
        -o|--out)
            COMPREPLY=($(compgen -d -- "$cur")) ;;
        -t|--type|-T|--type-not)
            COMPREPLY=($(compgen -W "$(gravelkin --type-list 2>/dev/null | cut -d: -f1)" -- "$cur")) ;;
        --undo)
            local journals=${XDG_STATE_HOME:-$HOME/.local/state}/gravelkin/undo
            COMPREPLY=($(compgen -W "$(ls "$journals" 2>/dev/null)" -- "$cur")) ;;
        -f|--find|--and|--or|-e|--regex|-r|--replace|--insert-before|--insert-after|--block|--lines|--skip-more|--skip-less|-g|--glob|--iglob|--type-add|--max-depth|-j|--threads|-C|--context|-A|--after-context|-B|--before-context|--max-count|--max-columns)
            COMPREPLY=() ;;
        *) return 1 ;;
    esac
}

_gravelkin() {
    local cur prev prefix=
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    # --opt=value: bash splits the word at "=" when "=" is a word break (the default);
    # otherwise the word comes whole and each answer keeps its "--opt=".
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    elif [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        prefix=$prev=
        cur=${cur#*=}
    fi
    if _gravelkin_values "$prev" "$cur"; then
        [[ -z $prefix ]] || COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-f --find --and --or -k --kinds -E --escapes -e --regex
            --ignore-case -w --word --preserve-case --rename --entire --block --lines --skip-more --skip-less -r --replace
            --insert-before --insert-after --delete --fill --file-format --line-format --encoding -o --out
            -i --in-place --documents --force --break-links --no-backup --review --group --yes -n --dry-run --diff --undo --list-undo
            -v --verbose -l --files-with-matches -0 --null --json --color -q --quiet -h --help
            -V --version -g --glob --iglob --no-ignore --binary --hidden --no-hidden -L --follow -S --smart-case
            -s --case-sensitive -C --context -A --after-context -B --before-context -c --count
            --column --max-count --max-columns --stats --recipe -t --type -T --type-not --type-list
            --type-add --max-depth --files -j --threads' -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _gravelkin gravelkin
