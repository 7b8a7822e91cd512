Tolva version = 1.01
True
 2 
False
True

 1 
False
False
/tmp/Tolva0001.txt
True
True
needle
False
a.txt
sub/b.txt