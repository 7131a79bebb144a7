//mqhost ASCII scene
createNode t -n r;setAttr" ".