set terminal pngcairo size 900,600 noenhanced
set output 'pass-cost.png'
set title 'GPU time per pass, Quality Auto (llvmpipe: proportions only)'
set xlabel 'output pixels (millions)'
set ylabel 'ms'
set key left top
set grid
set logscale xy
plot 'pass-cost.dat' index 1 using ($3/1e6):4 with linespoints lw 2 dt 1 lc rgb '#1b9e77' title 'matte after', 'pass-cost.dat' index 0 using ($3/1e6):4 with linespoints lw 2 dt 2 lc rgb '#1b9e77' title 'matte before', 'pass-cost.dat' index 1 using ($3/1e6):5 with linespoints lw 2 dt 1 lc rgb '#d95f02' title 'wake after', 'pass-cost.dat' index 0 using ($3/1e6):5 with linespoints lw 2 dt 2 lc rgb '#d95f02' title 'wake before', 'pass-cost.dat' index 1 using ($3/1e6):6 with linespoints lw 2 dt 1 lc rgb '#66a61e' title 'warp after', 'pass-cost.dat' index 0 using ($3/1e6):6 with linespoints lw 2 dt 2 lc rgb '#66a61e' title 'warp before', 'pass-cost.dat' index 1 using ($3/1e6):7 with linespoints lw 2 dt 1 lc rgb '#a6761d' title 'noise after', 'pass-cost.dat' index 1 using ($3/1e6):8 with linespoints lw 2 dt 1 lc rgb '#7570b3' title 'field after', 'pass-cost.dat' index 0 using ($3/1e6):8 with linespoints lw 2 dt 2 lc rgb '#7570b3' title 'field before', 'pass-cost.dat' index 1 using ($3/1e6):9 with linespoints lw 2 dt 1 lc rgb '#e7298a' title 'composite after', 'pass-cost.dat' index 0 using ($3/1e6):9 with linespoints lw 2 dt 2 lc rgb '#e7298a' title 'composite before', 'pass-cost.dat' index 1 using ($3/1e6):10 with linespoints lw 2 dt 1 lc rgb '#000000' title 'frame after', 'pass-cost.dat' index 0 using ($3/1e6):10 with linespoints lw 2 dt 2 lc rgb '#000000' title 'frame before', 'pass-cost.dat' index 1 using ($3/1e6):11 with linespoints lw 2 dt 1 lc rgb '#999999' title 'pass-through'
