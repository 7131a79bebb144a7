//mqhost ASCII scene
//Codeset: UTF-8
requires -nodeType "probeLocator" -dataType "probeBlob" "scene_probe" "3.1";
currentUnit -l centimeter -a degree -t film;
createNode transform -s -n "persp";
createNode camera -s -n "perspShape" -p "persp";
createNode transform -s -n "top";
createNode camera -s -n "topShape" -p "top";
createNode transform -s -n "front";
createNode camera -s -n "frontShape" -p "front";
createNode transform -s -n "side";
createNode camera -s -n "sideShape" -p "side";
createNode transform -n "holder";
createNode probeLocator -n "holderShape" -p "holder";
	setAttr ".pd" -type "probeBlob" 1 "text with \"quotes\" and \\ back"
		"00ff7f80";
	setAttr ".wt" 0.25;
createNode transform -n "second";
createNode probeLocator -n "secondShape" -p "second";
	setAttr ".pd" -type "probeBlob" 1 "new"
		"";
createNode resolution -s -n "defaultResolution";
playbackOptions -min 1 -max 120 -ast 1 -aet 120;
currentTime 1;
// End of scene
