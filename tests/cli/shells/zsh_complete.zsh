# Drives a real interactive zsh through a pseudo-terminal: loads compinit and a completion
# script once, then for each WORDS types the words and a tab, and writes every candidate that
# completion offered (once each) to OUTDIR/N, N counting the WORDS from 1. SCRIPT is a file to
# source, or a directory that goes first in fpath, where compinit finds the script by its name as
# it finds an installed one. One session serves every WORDS: starting zsh and compinit costs far
# more than a completion.
#   zsh -f zsh_complete.zsh SCRIPT OUTDIR WORDS...
zmodload zsh/zpty
local script=$1 outdir=$2 load typed
local outfile=$outdir/offered
integer n=0
shift 2
: >| $outfile
zpty shell zsh -f -i
if [[ -d $script ]]; then
  zpty -w shell "fpath=(${(q)script} \$fpath)"
  load=:
else
  load="source ${(q)script}"
fi
zpty -w shell "PS1=''; autoload -Uz compinit && compinit -u -D"
zpty -w shell "compadd() { local -a m; builtin compadd -O m \"\$@\"; print -rl -- \$m >> ${(q)outfile}; builtin compadd \"\$@\"; }"
# Keys typed before the line editor has the terminal would meet the terminal's own line editing
# (a tab echoed, ^U erasing the line), so typing waits until the editor announces each new line.
# The marker is computed, so that the terminal's echo of the typed command cannot match it.
zpty -w shell "$load; zle-line-init() { print -n line-editor-ready-\$((6*7)); }; zle -N zle-line-init"
for typed in "$@"; do
  zpty -r -m shell line '*line-editor-ready-42*'
  zpty -n -w shell "$typed"$'\t'
  # Completion has finished once the shell answers the next command; the line is first cleared
  # with ^U, a key that waits its turn (a ^C would interrupt completion at once).
  zpty -n -w shell $'\x15print completion-done-$((6*7))\n'
  zpty -r -m shell line '*completion-done-42*'
  # compadd runs twice per candidate (a trial, then the real one); keep the first of each.
  print -rl -- ${(u)${(f)"$(<$outfile)"}} >| $outdir/$((++n))
  : >| $outfile
done
zpty -d shell
