# Sourced by the scripts and the benchmark: the one way they write an options file.
#
# tolva_options_file FILE [SETTING=VALUE...] [list=LIST] [-- ENTRY...]
# writes FILE as the program saves one: the title line, the thirteen settings in the file's order
# and the names to search, each line ended by CR LF. A setting is named as the file names it;
# an unnamed one keeps what a window reset to its defaults saves. A value is written as given
# (the program saves a number as " 1 ", and reads "1" too). The entries after -- are the names
# to search; list=LIST adds the names of a list file, one a line.
tolva_options_file() {
  local file=$1 list= key
  shift
  local -A s=([CaseSensitive]=False [DisplayFileNames]=' 2 ' [DisplayLineNumbers]=False
    [DisplayLineOfText]=True [FileToSearch]= [MatchesPerLine]=' 1 ' [MatchWholeWordsOnly]=False
    [OpenResultsFile]=False [OutputFile]= [OutputToFile]=False [OutputToForm]=True
    [Target]= [AppendToOutputFile]=False)
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case $1 in
      list=*) list=${1#list=} ;;
      *=*)
        if [ -z "${s[${1%%=*}]+set}" ]; then
          echo "tolva_options_file: no setting ${1%%=*}" >&2
          return 2
        fi
        s[${1%%=*}]=${1#*=} ;;
      *) echo "tolva_options_file: not SETTING=VALUE: $1" >&2; return 2 ;;
    esac
    shift
  done
  [ $# -gt 0 ] && shift
  {
    printf 'Tolva version = 1.01\r\n'
    for key in CaseSensitive DisplayFileNames DisplayLineNumbers DisplayLineOfText FileToSearch \
      MatchesPerLine MatchWholeWordsOnly OpenResultsFile OutputFile OutputToFile OutputToForm \
      Target AppendToOutputFile; do
      printf '%s\r\n' "${s[$key]}"
    done
    [ $# -eq 0 ] || printf '%s\r\n' "$@"
    [ -z "$list" ] || sed 's/$/\r/' "$list"
  } >"$file"
}
