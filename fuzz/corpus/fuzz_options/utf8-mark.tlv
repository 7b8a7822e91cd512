Tolva version = 1.01
True
 2 
False
True
C:\Daten\Käse.txt
 1 
False
False

False
True
Ωmega
False
a.txt
日本.txt
