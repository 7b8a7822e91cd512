t
True
 40000 
