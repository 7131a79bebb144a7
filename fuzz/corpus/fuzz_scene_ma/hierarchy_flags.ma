//mqhost ASCII scene
//Codeset: UTF-8
currentUnit -l centimeter -a degree -t film;
createNode transform -s -n "persp";
createNode camera -s -n "perspShape" -p "persp";
createNode transform -s -n "top";
createNode camera -s -n "topShape" -p "top";
createNode transform -s -n "front";
createNode camera -s -n "frontShape" -p "front";
createNode transform -s -n "side";
createNode camera -s -n "sideShape" -p "side";
createNode transform -n "a";
	setAttr ".t" -type "double3" 1.5 -2 3e-05 ;
	setAttr -l on ".tx";
createNode transform -n "b" -p "a";
	setAttr ".r" -type "double3" 90 0 45 ;
	setAttr -k off ".ry";
createNode transform -n "c" -p "b";
	setAttr ".s" -type "double3" 2 2 2 ;
	setAttr -cb on ".v";
createNode resolution -s -n "defaultResolution";
playbackOptions -min 1 -max 120 -ast 1 -aet 120;
currentTime 1;
// End of scene
