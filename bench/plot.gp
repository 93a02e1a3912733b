# Throughput per command and data kind, drawn from the table bench/compare.sh writes.
# Use: gnuplot -e "datafile='plot.dat'; outfile='throughput.png'; heading='...'" bench/plot.gp
if (!exists("heading")) heading = "Throughput"
set terminal pngcairo size 1280,640 noenhanced font ",10"
set output outfile
set title heading
set datafile missing "-"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set logscale y
set ylabel "MB/s of the plain file (log scale)"
set xtics rotate by -30 nomirror
set grid ytics
set key top right
plot for [col = 2:*] datafile using col:xtic(1) title columnheader
