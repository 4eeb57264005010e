set x 3
exit
