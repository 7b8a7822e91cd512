Tolva version = 1.01
True
 2 
False
True

 1 
False
