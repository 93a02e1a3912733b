#!/usr/bin/env bash
# File names beyond code page 866 on a real terminal: in a UTF-8 locale the console
# shows them as they are, in the columns the terminal gives them, so that a wrapped
# title keeps its rows above the bar; in a locale that is not UTF-8 it shows the form
# the container stores.
export LC_ALL=C.UTF-8  # tmux itself draws UTF-8
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

printf 'LOGIN=s:alice\r\nPASSWORD=s:secret1\r\n' > key.cfg
chmod 600 key.cfg
make_plain "café-résumé.txt"
rows() { screen_text | sed 's/ *$//'; }

run_line "clear; LC_ALL=C.UTF-8 '$ORV' e --credentials key.cfg -- café-résumé.txt; echo EXIT=\$?"
wait_for "EXIT=0"
for line in 'Encoding file `café-résumé.txt` to `café-résumé.orv`' \
  '|FILE_ENCODE: café-résumé.orv' '|FILE_DECODE: café-résumé.txt'; do
  rows | grep -qxF -- "$line" || fail "UTF-8 locale: no row [$line]; the screen: $(screen_text)"
done

# The question before a container is replaced names it as it is.
run_line "clear; LC_ALL=C.UTF-8 '$ORV' e --credentials key.cfg -- café-résumé.txt; echo EXIT=\$?"
wait_for 'File `café-résumé.orv` exists. Replace it? (y/N)'
type_keys -l n; type_keys Enter
wait_for "EXIT=2"

# Thirty wide characters: the title takes two rows and the bar the third; a wide
# character that misses column 80 leaves it blank and starts the next row. (A report
# keeps the box off the screen, so that nothing scrolls.)
wide="$(printf '密%.0s' $(seq 1 30)).txt"
make_plain "$wide"
run_line "clear; LC_ALL=C.UTF-8 '$ORV' e --credentials key.cfg --report w.rep -- $wide w.orv; echo EXIT=\$?"
wait_for "EXIT=0"
bar="$(printf '█%.0s' $(seq 1 80))"
# Row N from the title on (the stored-name notice comes before it).
from_title() { rows | sed -n '/^Encoding file/,$p' | sed -n "$1p"; }
expect_eq "title, first row" "Encoding file \`$wide\`" "$(from_title 1)"
expect_eq "title, second row" ' to `w.orv`' "$(from_title 2)"
expect_eq "the bar below the title" "$bar" "$(from_title 3)"
expect_eq "the pack line" "Complete 100% / 3 pack of 3" "$(from_title 4)"

long="$(printf 'a%.0s' $(seq 1 64))密.txt"
make_plain "$long"
run_line "clear; LC_ALL=C.UTF-8 '$ORV' e --credentials key.cfg --report l.rep -- $long l.orv; echo EXIT=\$?"
wait_for "EXIT=0"
expect_eq "column 80 left blank" "Encoding file \`$(printf 'a%.0s' $(seq 1 64))" "$(from_title 1)"
expect_eq "the wide character on the next row" '密.txt` to `l.orv`' "$(from_title 2)"
expect_eq "then the bar" "$bar" "$(from_title 3)"

# The box's rows hold such a name whole.
run_line "clear; LC_ALL=C.UTF-8 '$ORV' e --credentials key.cfg --force -- $wide w.orv; echo EXIT=\$?"
wait_for "EXIT=0"
rows | grep -qxF "|FILE_DECODE: $wide" || fail "the box row of the wide name: $(screen_text)"

# A locale that is not UTF-8 keeps the stored form.
run_line "clear; LC_ALL=C '$ORV' e --credentials key.cfg --force -- café-résumé.txt; echo EXIT=\$?"
wait_for "EXIT=0"
rows | grep -qxF 'Encoding file `cafe-resume.txt` to `cafe-resume.orv`' ||
  fail "C locale: the stored form: $(screen_text)"
rows | grep -qxF '|FILE_ENCODE: cafe-resume.orv' || fail "C locale: the box"

finish
