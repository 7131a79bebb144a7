//mqhost ASCII scene
//Codeset: UTF-8
currentUnit -l centimeter -a degree -t ntsc;
createNode transform -s -n "persp";
createNode camera -s -n "perspShape" -p "persp";
createNode transform -s -n "top";
createNode camera -s -n "topShape" -p "top";
createNode transform -s -n "front";
createNode camera -s -n "frontShape" -p "front";
createNode transform -s -n "side";
createNode camera -s -n "sideShape" -p "side";
createNode resolution -s -n "defaultResolution";
playbackOptions -min -5 -max 48 -ast -10 -aet 100;
currentTime 12;
// End of scene
