Tolva version = 1.01
True
 2 
False
True
C:\Daten\K�se.txt
 1 
False
False

False
True
Ã©
False
a.txt
日本.txt
