x
-1
 7 
TRUE
0
é
-32768 
false
1e3

true
FALSE
caféX
2
ÿþ
