//mqhost ASCII scene
//Codeset: UTF-8
currentUnit -l centimeter -a degree -t film;
createNode transform -s -n "persp";
createNode camera -s -n "perspShape" -p "persp";
	setAttr ".fl" 50;
createNode transform -s -n "top";
createNode camera -s -n "topShape" -p "top";
createNode transform -s -n "front";
	setAttr ".v" yes;
createNode camera -s -n "frontShape" -p "front";
createNode transform -s -n "side";
createNode camera -s -n "sideShape" -p "side";
createNode transform -n "shot";
createNode camera -n "shotShape" -p "shot";
	setAttr ".o" yes;
	setAttr ".ow" 7.5;
createNode resolution -s -n "defaultResolution";
	setAttr ".w" 640;
	setAttr ".h" 480;
playbackOptions -min 1 -max 120 -ast 1 -aet 120;
currentTime 1;
// End of scene
