# bash completion for orv, the Orvantis file encoder.
# Installed as share/bash-completion/completions/orv; it can also be sourced directly.

# Prints the words to offer as file names: directories and every file, or, for a
# container expected as input (commands d, i, t), directories and *.orv files only.
_orv_files() {
    local cur=$1 only_containers=$2 f
    while IFS= read -r f; do
        if [[ -d $f || $only_containers != 1 ]]; then
            printf '%s\n' "$f"
        elif [[ ${f,,} == *.orv ]]; then
            printf '%s\n' "$f"
        fi
    done < <(compgen -f -- "$cur")
}

# True for a word that begins with "/" and names a path, as orv tells one from keys: the
# text before its last "/" is an existing directory other than "/", or the word exists.
_orv_is_path() {
    local word=$1 dir
    [[ $word == /* && $word == *[!/]* ]] || return 1
    dir=${word%/*}
    while [[ $dir == */ ]]; do dir=${dir%/}; done
    [[ (-n $dir && -d $dir) || -e $word || -L $word ]]
}

_orv() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}

    local long_value_opts="--log --report --input-data --credentials --salvage-map"
    local long_opts="--log --log= --report --report= --input-data --input-data= --credentials --credentials= --name --name= --quiet -q --base-dir --keep-code --force -f --salvage --salvage-map --salvage-map= --each -m --charset --charset= --help -h --version -V --"
    local keys="/s /r /i /q /b /v"

    # Walk the words before the cursor the way orv reads them: options (and the value
    # after --log, --report, --input-data, ...) are taken out first, then the command
    # letter, up to two file names (an absolute path among them) and the key section.
    # With --each (or -m, also among other short letters) every file word is an input.
    local i word command="" positional=0 in_keys=0 after_dashdash=0 skip_value=0 first=1 each=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((skip_value)); then
            skip_value=0
            continue
        fi
        if ((after_dashdash)); then
            ((positional++))
            continue
        fi
        case $word in
            --) after_dashdash=1; continue ;;
            --log | --report | --input-data | --credentials | --name | --salvage-map | --charset) skip_value=1; continue ;;
            --each) each=1; continue ;;
            -[!-]*) [[ $word == *m* ]] && each=1; continue ;;
            -?*) continue ;;
        esac
        if ((in_keys)); then
            continue
        fi
        if ((first)) && [[ ${#word} == 1 && edit == *"${word,,}"* ]]; then
            command=${word,,}
        elif [[ $word == /* ]] && ! _orv_is_path "$word"; then
            in_keys=1
        elif ((positional < 2 || each)); then
            ((positional++))
            ((positional == 2 && !each)) && in_keys=1
        fi
        first=0
    done

    local only_containers=0
    [[ ($positional == 0 || $each == 1) && $command == [dit] ]] && only_containers=1

    compopt -o filenames 2>/dev/null
    COMPREPLY=()

    # The value of --charset: one of its two names.
    if [[ $skip_value == 1 && $prev == --charset ]]; then
        compopt +o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -W "utf-8 cp866" -- "$cur")
        return
    fi
    if [[ $cur == --charset=* ]]; then
        compopt +o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -W "--charset=utf-8 --charset=cp866" -- "$cur")
        return
    fi
    # The value of --name is a name of the user's own: nothing to offer.
    if [[ ($skip_value == 1 && $prev == --name) || $cur == --name=* ]]; then
        return
    fi
    # The value of a long option: any file, absolute paths included; "-" (standard
    # input) for the parameter files.
    if ((skip_value)); then
        [[ $cur == - && ($prev == --input-data || $prev == --credentials) ]] && COMPREPLY=(-) && return
        mapfile -t COMPREPLY < <(_orv_files "$cur" 0)
        return
    fi
    case $cur in
        --log=* | --report=* | --input-data=* | --credentials=* | --salvage-map=*)
            local opt=${cur%%=*}= value=${cur#*=}
            mapfile -t COMPREPLY < <(_orv_files "$value" 0)
            COMPREPLY=("${COMPREPLY[@]/#/$opt}")
            return
            ;;
    esac

    # "-": standard input as the input file, standard output as the output file.
    local stream=()
    [[ $cur == - ]] && ((positional < 2 && !each)) && stream=(-)

    if ((after_dashdash)); then
        mapfile -t COMPREPLY < <(_orv_files "$cur" "$only_containers")
        COMPREPLY+=("${stream[@]}")
        return
    fi

    # The file after a key that takes one (/s, /r, /i): any name, an absolute path
    # included (the keys too, for a word that begins with "/").
    if ((in_keys)); then
        case ${prev,,} in
            */s | */r | */i)
                mapfile -t COMPREPLY < <(_orv_files "$cur" 0)
                [[ $cur == /* ]] && mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -W "$keys" -- "${cur,,}")
                return
                ;;
        esac
    fi

    case $cur in
        -*)
            compopt +o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -W "$long_opts" -- "$cur")
            ((in_keys)) || COMPREPLY+=("${stream[@]}")
            [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
            return
            ;;
        /*)
            local offer=$keys files=()
            ((first)) && offer="$keys /help /?"
            # An absolute path is a file name where one may stand (from its second "/" on,
            # so that "/s" offers the keys alone).
            if ((!in_keys)) && [[ $cur == /*/* ]]; then
                mapfile -t files < <(_orv_files "$cur" "$only_containers")
            fi
            ((${#files[@]})) || compopt +o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -W "$offer" -- "${cur,,}")
            COMPREPLY+=("${files[@]}")
            return
            ;;
    esac

    ((in_keys)) && return

    if ((first)); then
        # The command letter, or straight away the input file (encode is the default).
        local files
        mapfile -t COMPREPLY < <(compgen -W "e d i t" -- "$cur")
        mapfile -t files < <(_orv_files "$cur" 0)
        COMPREPLY+=("${files[@]}")
        return
    fi
    mapfile -t COMPREPLY < <(_orv_files "$cur" "$only_containers")
}

complete -F _orv orv
