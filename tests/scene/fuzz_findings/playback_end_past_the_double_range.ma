//mqhost ASCII scene
//Codeset: UTF-8
currentUnit -l centimeter -a degree -t film;
createNode transform -n "a";
playbackOptions -min 1 -max 120 -ast 1 -aet 1201e308;
currentTime 13;
// End of scene
